#pragma once
// The internet test that follows the start-up dialog once per game version:
// a read of the version-check page and, once the network layer installs it, a
// test of its UDP connections. It runs on a worker thread and never holds the
// start; the main thread collects its result into the display settings (the
// next save writes it). Offline, or without the web site set, it ends
// quietly with a log line.

// The network layer's half: a test server for one opponent on server_port
// and a client searching the internet-test server's port; true when both
// could be made. Without it the web half alone decides.
typedef bool (*ResolutionUdpTestCB)(int server_port, int client_port, char* message, int size);
void ResolutionSetUdpTestCB(ResolutionUdpTestCB callback);

// Reads the version-check address (UpdaterGetCheckAddress): passed on any
// HTTP 2xx answer, whatever the page holds. out gets "Internet Test Ok", or
// the web error cut to fit.
bool UpdaterTestInternetAccess(char* out, int size);

// Starts the test on its worker; false when one runs or no web site is set.
bool ResolutionStartInternetTest(int variant);
bool ResolutionIsInternetTestRunning();
// On the main thread: stores a finished test's result (waiting for it with
// wait); true when a result was stored.
bool ResolutionCollectInternetTest(bool wait);
// At shut-down: ends a running test without waiting for its answer and
// joins its worker; its result is dropped.
void ResolutionStopInternetTest();
// Attempts made in this run: the next test server's port is 3232 plus this.
int ResolutionGetInternetTestAttempts();
void ResolutionInternetTestResetForTests();
