/*
 * Runs tabforge_main on the unchanged command line; its result becomes the exit status.
 */
#include "driver.h"

int main(int argc, char** argv) { return tabforge_main(argc, argv); }
