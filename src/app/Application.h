#pragma once

namespace tolvane {

// Builds the configuration, creates the main window, runs the setup step and the event
// loop. Returns the process exit code.
int runApplication(int argc, char **argv);

// Ends the work still running on the worker pool: asks the preview layouts to stop and waits
// for every job. Called when the event loop has ended and before the application object goes,
// because a layout uses fonts and other window-system objects that go with it.
void finishBackgroundWork();

} // namespace tolvane
