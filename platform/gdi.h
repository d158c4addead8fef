// The graphics interface: everything a program draws with.
#pragma once

#include "platform/gdi_colors.h"
#include "platform/gdi_dc.h"
#include "platform/gdi_draw.h"
#include "platform/gdi_mapping.h"
#include "platform/gdi_objects.h"
#include "platform/gdi_rect.h"
#include "platform/gdi_text.h"
#include "platform/gdi_types.h"
