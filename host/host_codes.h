// The host's numbers that plug-ins see: the codes of the messages XMESSAGE
// receives, the commands of the command message, and the cursors
// HostSetCursor shows. Plain #defines, so that a plug-in's resource script can
// include this file as well as its code.
#ifndef HOST_HOST_CODES_H
#define HOST_HOST_CODES_H

// HostMessage codes.
#define HOST_MSG_CLOSE 2
#define HOST_MSG_COMMAND 13

// Commands of HOST_MSG_COMMAND that a plug-in window may offer.
#define HOST_CMD_SAVE 541
#define HOST_CMD_PRINT 546

// Cursors of HostSetCursor: the busy cursor; any other number shows the arrow.
#define HOST_CURSOR_BUSY 42

#endif
