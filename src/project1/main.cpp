// The process entry point.
#include "project1.h"

int main() { project1::Main(); }
