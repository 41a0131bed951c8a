/* The floor for a whole process: an empty program, linked statically. */
int main(void) { return 0; }
