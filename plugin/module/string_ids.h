// Numbers of the library's strings, shared by the resource script and the
// code: string n of the string list is string-table entry
// PLUGIN_STRING_BASE + n. Plain #defines, so that the resource compiler reads
// this file as well as the C++ compiler; every number has its string in
// analysis.rc and every string its number here.
#ifndef PLUGIN_MODULE_STRING_IDS_H
#define PLUGIN_MODULE_STRING_IDS_H

#define PLUGIN_STRING_BASE 10000

// The analysis window.
#define IDS_OPEN_PROMPT              1
#define IDS_TITLE_PREFIX             2
// The alerts of a movie that could not be read whole (ReadMovie's results).
#define IDS_MOVIE_CORRUPT            3
#define IDS_BAD_HEADER               4
#define IDS_READ_ERROR               5
#define IDS_OUT_OF_MEMORY            6

// The report.
#define IDS_MOVIE_LINE               7
#define IDS_FILE_SIZE                8
#define IDS_DATA_RATE                9
#define IDS_TRACK_COUNTS             10
// Units of sizes and rates: millions, thousands.
#define IDS_MEGABYTES                11
#define IDS_KILOBYTES                12
// The video section.
#define IDS_VIDEO_HEADING            13
#define IDS_VIDEO_DURATION           14
#define IDS_VIDEO_SIZE               15
#define IDS_DROPPED_FRAMES           16
#define IDS_KEY_FRAMES               17
#define IDS_KEY_AND_DELTA_FRAMES     18
#define IDS_EMPTY_FRAMES             19
#define IDS_FRAME_RATE               20
#define IDS_FRAME_SIZE               21
#define IDS_COMPRESSOR_NAME          22
#define IDS_COMMA_SPACE              23
#define IDS_LINE_END                 24
#define IDS_NO_COMPRESSOR            25
#define IDS_DEPTH                    26
// The audio section.
#define IDS_AUDIO_HEADING            27
#define IDS_AUDIO_DURATION           28
#define IDS_AUDIO_SIZE               29
#define IDS_RATE_MONO                30
#define IDS_RATE_STEREO              31
#define IDS_SAMPLE_SIZE              32
#define IDS_COMPATIBLE_COMPRESSOR    33
#define IDS_COMPRESSION_RATIO        34
// Pieces the sections put together.
#define IDS_UNKNOWN_COMPRESSOR       35
#define IDS_RUN_LENGTH               36
// Additional information: timecodes and reel names.
#define IDS_ADDITIONAL_INFORMATION   37
#define IDS_TIMECODE                 38
#define IDS_USER_TIMECODE            39
#define IDS_REEL_NAME                40
#define IDS_USER_REEL_NAME           41

// Saving the report.
#define IDS_SAVE_TITLE               42
#define IDS_SAVE_FILTER              43
#define IDS_SAVE_EXTENSION           44
#define IDS_SAVE_ERROR               45

// The data-rate graph.
#define IDS_GRAPH_TITLE              46
#define IDS_SECONDS                  47
#define IDS_DATA                     48
#define IDS_RATE                     49
#define IDS_AVERAGE_RATE             50
#define IDS_CD_RATE                  51
#define IDS_KILOBYTES_PER_SECOND     52

// The report of a movie counted from its chunk headers.
#define IDS_NO_INDEX                 53
// The report of a file shorter than its forms or its index claim.
#define IDS_CUT_SHORT                54

// The highest string number: the string list is 1 .. PLUGIN_STRING_COUNT.
#define PLUGIN_STRING_COUNT 54

#endif
