// The program's entry, implemented by each backend: parses the command line (see CommandLine.h),
// sets up files, randomness, window or offscreen GL, sound and the platform services, launches the
// application and runs the frame loop until the application ends, the window closes, the script
// quits or --frames is reached. Returns the process exit code (2 for a bad command line or script).
#pragma once

namespace eng {

class Application;

int runMain(int argc, char** argv, Application& app);

} // namespace eng
