// The FourCCs of the AVI file's forms, lists and chunks that the plug-in looks
// for, one definition for the reader, the chunk walk, the series and the check.
#pragma once

#include "platform/mmsystem/mmio.h"

inline constexpr FOURCC kFormAvi = mmioFOURCC('A', 'V', 'I', ' ');
inline constexpr FOURCC kFormExtension = mmioFOURCC('A', 'V', 'I', 'X');
inline constexpr FOURCC kListHeader = mmioFOURCC('h', 'd', 'r', 'l');
inline constexpr FOURCC kListStream = mmioFOURCC('s', 't', 'r', 'l');
inline constexpr FOURCC kListMovie = mmioFOURCC('m', 'o', 'v', 'i');
inline constexpr FOURCC kListRecord = mmioFOURCC('r', 'e', 'c', ' ');
inline constexpr FOURCC kListInfo = mmioFOURCC('I', 'N', 'F', 'O');
inline constexpr FOURCC kListOpenDml = mmioFOURCC('o', 'd', 'm', 'l');
inline constexpr FOURCC kChunkMainHeader = mmioFOURCC('a', 'v', 'i', 'h');
inline constexpr FOURCC kChunkStreamHeader = mmioFOURCC('s', 't', 'r', 'h');
inline constexpr FOURCC kChunkStreamFormat = mmioFOURCC('s', 't', 'r', 'f');
inline constexpr FOURCC kChunkOpenDmlHeader = mmioFOURCC('d', 'm', 'l', 'h');
inline constexpr FOURCC kChunkIndex = mmioFOURCC('i', 'd', 'x', '1');
inline constexpr FOURCC kChunkSuperIndex = mmioFOURCC('i', 'n', 'd', 'x');
