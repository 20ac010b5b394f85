// Export marker of the control library: its classes and namespaces are used
// by the desktop application.
#pragma once

#define GUI_API __attribute__((visibility("default")))
