#pragma once

namespace tolvane {

// Builds the configuration, creates the main window, runs the setup step and the event
// loop. Returns the process exit code.
int runApplication(int argc, char **argv);

} // namespace tolvane
