/*
 * Program entry: passes the arguments to RunApp and returns its result.
 */
#include "app/App.h"

int main(int argc, char** argv) { return orb::RunApp(argc, argv); }
