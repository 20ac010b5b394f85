// The installation wizard's program: its one application object and the
// framework's life cycle over it.
#include "SetupWizardApp.h"

CSetupWizardApp theApp;

int main(int argc, char** argv) { return AfxWinMain(argc, argv); }
