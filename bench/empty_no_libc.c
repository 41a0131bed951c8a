/* The floor below the C library: a static x86-64 Linux program that only exits. Beside
   bench/empty.c it shows what glibc's start-up costs on the machine. */
void _start(void) { __asm__ volatile("mov $60, %eax\n\txor %edi, %edi\n\tsyscall"); }
