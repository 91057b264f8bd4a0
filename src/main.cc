/*
 * Passes the command line to run_session; should that return, the status is 0.
 */
#include "run/session.h"

int main(int argc, char** argv) {
  glem2::run_session(argc, argv);
}
