// The program unit that libf2c's main calls after setting up its run-time.
extern "C" int MAIN__() { return 0; }
