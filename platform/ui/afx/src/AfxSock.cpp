#include "platform/ui/afx/AfxSock.h"

BOOL AfxSocketInit(WSADATA*) { return TRUE; }
