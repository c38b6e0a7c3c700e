#pragma once
// The program: command line, profile, log, scene data, then the engine in a
// window, headless, or a sample scene.

namespace orb {

int RunApp(int argc, char** argv);

}  // namespace orb
