// Slidetown's entry point: the engine's runner drives the application object.
#include "AppDelegate.h"

#include "engine/platform/Main.h"

int main(int argc, char** argv) {
    AppDelegate app;
    return eng::runMain(argc, argv, app);
}
