/* A small program of the demo: it prints some label numbers of the header
   file that tabforge writes for demo.src, to show that C files take their
   table and entry numbers from there. */
#include <stdio.h>

#include "demo.h"

int main(void) {
  printf("main menu: table %d, quit is entry %d\n", RES_MAIN_MENU, RES_M_QUIT);
  printf("keys: table %d, save is entry %d\n", RES_KEYS, RES_K_SAVE);
  return 0;
}
