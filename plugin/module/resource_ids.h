// Numbers of the library's resources and of the controls in them, shared by
// the resource script and the code. Plain #defines, so that the resource
// compiler reads this file as well as the C++ compiler.
#ifndef PLUGIN_BASE_RESOURCE_IDS_H
#define PLUGIN_BASE_RESOURCE_IDS_H

// The string list every text of the library is read from: string n is
// string-table entry 10000 + n.
#define PLUGIN_STRING_LIST 1000

// The button row the host builds below the report (RCDATA).
#define IDR_BUTTON_ROW 1000

// Child ids of the analysis window.
#define IDC_DATA_RATE_BUTTON 50
#define IDC_ANALYSIS_TEXT 100

// The "Data Rate Graph" dialog and its controls. Done and Cancel carry the
// dialog manager's ids for Enter and Esc.
#define IDD_GRAPH 1000
#define IDC_GRAPH_DONE 1
#define IDC_GRAPH_CANCEL 2
#define IDC_GRAPH_FRAME 10
#define IDC_GRAPH_PRINT 11
#define IDC_GRAPH_KEYFRAMES 12

// The "Printing" dialog and its controls.
#define IDD_PRINTING 1001
#define IDC_PROGRESS 1000
#define IDC_PROGRESS_FORMAT 1001

#endif
