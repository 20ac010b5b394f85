// Export marker of the HotspotGate library: the captive-portal client the
// engine uses to classify networks and to log in to WISPr hotspots.
#pragma once

#define HOTSPOTGATE_API __attribute__((visibility("default")))
