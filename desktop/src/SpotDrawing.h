// What the spot lists and panels share about a spot record: the three
// predicates, the icon, category icon, badge and signal bars a record is
// drawn with, its signal and name as texts and its description. Every
// function here reads the record's fields: the caller holds the model
// (CConductorDatabase::Hold) around the call.
#pragma once

#include <string>

#include "platform/ui/afx/CString.h"
#include "platform/WinTypes.h"

class CDC;
class CSsid;
struct SGuiAPInfo;

// Availability 3, 4 or 6: the network asks for a key.
bool IsSecured(const SGuiAPInfo& ap);
// Availability 2, 4 or 7: the spot can be joined as it stands.
bool IsAvailable(const SGuiAPInfo& ap);
// Connection state 1, 2 or 3: a connection is being made.
bool IsConnecting(const SGuiAPInfo& ap);

// The icon of a spot (null: none), in its connected look when `connected`;
// the category icon of a categorised spot.
UINT GetSpotIconId(const SGuiAPInfo* ap, bool connected);
UINT GetCategoryIconId(int category, int cost);
// The badge over a category icon: its icon (0: none) and whether it sits at
// the icon's right edge (else in its middle).
struct SSpotBadge {
    UINT id = 0;
    bool atRight = false;
};
SSpotBadge GetCategoryBadge(const SGuiAPInfo& ap, bool connected);

// Loads the shared pictures of the spot lists and panels; once per process.
void LoadSpotPictures();
// The spot's icon at (x, y), with the badge of a categorised spot.
void DrawSpotIcon(CDC* dc, int x, int y, const SGuiAPInfo* ap, bool connected);
void DrawCategoryIcon(CDC* dc, int x, int y, const SGuiAPInfo& ap, bool connected);
// Five bars for the signal values 2, 4, 6, 8 and 10 from (x, y): full, half
// or empty; a signal out of 0 to 10 (or not a number) is clamped first.
void DrawSignalBars(CDC* dc, int x, int y, float signal);
// The width five bars take.
int SignalBarsWidth();
int SignalBarWidth();
int SignalBarHeight();
// Empty at 0.1 or less, "10" at 10, else one decimal.
CString FormatSignal(float signal);
// The signal a record holds as the drawing uses it: 0 to 10, 0 for not a number.
float ClampSignal(float signal);

// A network name as text: UTF-8 when it is that, else one character per
// byte; control characters become blanks. Every window that shows a name
// shows it so.
CString SsidText(const CSsid& ssid);
// The same for a name's bytes kept as text (a report's): up to the first
// NUL and at most the 32 bytes a name has.
CString SsidText(const std::string& bytes);
// Text from the network or the community, fit to be drawn: control
// characters become blanks.
CString DisplayText(const CString& text);

// The spot's name, " | ", its kind, availability and signal.
CString GetSpotDescription(const SGuiAPInfo& ap, bool connected);
