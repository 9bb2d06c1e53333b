/*
 * Runs the launcher once and exits with the status it returns.
 */
#include "handoff/launcher/url_launcher.h"

int main() { return tessark::launch::runUrlLauncher(); }
