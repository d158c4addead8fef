// Mapping modes: how logical coordinates become device pixels. A device point
// is (logical - window origin) * viewport extent / window extent + viewport
// origin along each axis, rounded half away from zero.
//
// MM_TEXT maps one unit to one pixel, y down. The metric and English modes
// take their extents from the device's pixels per logical inch, y up. In
// MM_ISOTROPIC and MM_ANISOTROPIC the program sets the extents; setting
// MM_ISOTROPIC starts from the extents of MM_LOMETRIC, as the real system did,
// and whenever an extent changes there the viewport extent is shrunk along the
// axis where a unit would come out larger, so that a unit has the same size
// on the device both ways (the sign of each extent kept). The Win16 forms
// return the previous values packed, x in the low word.
#pragma once

#include "platform/gdi/types.h"

int SetMapMode(HDC dc, int mode);

DWORD SetWindowOrg(HDC dc, int x, int y);
DWORD SetViewportOrg(HDC dc, int x, int y);
// Ignored (the previous extent returned) outside MM_ISOTROPIC and
// MM_ANISOTROPIC; 0 for an extent of zero.
DWORD SetWindowExt(HDC dc, int x, int y);
DWORD SetViewportExt(HDC dc, int x, int y);
DWORD GetWindowOrg(HDC dc);
DWORD GetViewportOrg(HDC dc);
DWORD GetWindowExt(HDC dc);
DWORD GetViewportExt(HDC dc);
DWORD OffsetWindowOrg(HDC dc, int dx, int dy);
DWORD OffsetViewportOrg(HDC dc, int dx, int dy);

BOOL SetWindowOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetViewportOrgEx(HDC dc, int x, int y, POINT* previous);
BOOL SetWindowExtEx(HDC dc, int x, int y, SIZE* previous);
BOOL SetViewportExtEx(HDC dc, int x, int y, SIZE* previous);

BOOL LPtoDP(HDC dc, POINT* points, int count);
BOOL DPtoLP(HDC dc, POINT* points, int count);
