/* Runs an AVR program on the simulator library and copies what it writes
 * to the first UART to standard output, until the program ends (it sleeps
 * with interrupts off).  The data memory is grown to the whole 64 KB the
 * 16-bit addresses reach, so that a program can hold buffers of the size
 * the reader keeps on the PC.
 *
 *   uart_runner PROGRAM.elf STACK_FLOOR CYCLE_LIMIT [--line-cycles]
 *
 * STACK_FLOOR (hexadecimal) is the lowest address the stack may use: a
 * stack that reached it fails the run.  The memory is painted before the
 * run, so that afterwards the depth of the stack and the room the program
 * never touched below the floor (what its heap left over) can be told.
 * They are reported on standard error with the simulated cycles; with --line-cycles, also the
 * cycles each line of output took, to find the costly cases.  Exit status 0 when the program ended,
 * 1 when it crashed, ran past CYCLE_LIMIT cycles or overran its stack.
 */
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "avr_uart.h"
#include "sim_avr.h"
#include "sim_elf.h"
#include "sim_io.h"
#include "sim_irq.h"

enum { paint = 0xA5, memoryTop = 0xFFFF, memoryBottom = 0x200 };

static int lineCycles = 0;
static avr_cycle_count_t lineStart = 0;

static void uartByte(struct avr_irq_t* irq, uint32_t value, void* param) {
    (void)irq;
    avr_t* avr = param;
    putchar((int)(value & 0xFF));
    if (lineCycles && (value & 0xFF) == '\n') {
        fprintf(stderr, "%12llu cycles\n", (unsigned long long)(avr->cycle - lineStart));
        lineStart = avr->cycle;
    }
}

/* Only errors of the simulator itself are worth showing. */
static void quietLogger(struct avr_t* avr, const int level, const char* format, va_list ap) {
    (void)avr;
    if (level <= LOG_ERROR) {
        vfprintf(stderr, format, ap);
    }
}

int main(int argc, char** argv) {
    if (argc == 5 && strcmp(argv[4], "--line-cycles") == 0) {
        lineCycles = 1;
        --argc;
    }
    if (argc != 4) {
        fprintf(stderr, "usage: uart_runner PROGRAM.elf STACK_FLOOR CYCLE_LIMIT [--line-cycles]\n");
        return 2;
    }
    unsigned long floor = strtoul(argv[2], NULL, 16);
    unsigned long long limit = strtoull(argv[3], NULL, 10);
    if (floor == 0 || floor >= memoryTop) {
        fprintf(stderr, "uart_runner: bad stack floor %s\n", argv[2]);
        return 2;
    }
    avr_global_logger_set(quietLogger);

    elf_firmware_t firmware;
    memset(&firmware, 0, sizeof firmware);
    if (elf_read_firmware(argv[1], &firmware) != 0) {
        fprintf(stderr, "uart_runner: cannot read %s\n", argv[1]);
        return 1;
    }
    avr_t* avr = avr_make_mcu_by_name("atmega2560");
    if (avr == NULL) {
        fprintf(stderr, "uart_runner: the simulator has no atmega2560\n");
        return 1;
    }
    avr_init(avr);
    uint8_t* grown = realloc(avr->data, memoryTop + 1);
    if (grown == NULL) {
        fprintf(stderr, "uart_runner: out of memory\n");
        return 1;
    }
    avr->data = grown;
    avr->ramend = memoryTop;
    avr_load_firmware(avr, &firmware);
    if (avr->frequency == 0) {
        avr->frequency = 16000000;
    }
    memset(avr->data + memoryBottom, paint, memoryTop + 1 - memoryBottom);

    /* No line prefixes on the console and no pauses while the program
     * polls the port: the bytes are only passed on. */
    uint32_t flags = 0;
    avr_ioctl(avr, AVR_IOCTL_UART_SET_FLAGS('0'), &flags);
    avr_irq_t* output = avr_io_getirq(avr, AVR_IOCTL_UART_GETIRQ('0'), UART_IRQ_OUTPUT);
    if (output == NULL) {
        fprintf(stderr, "uart_runner: no UART 0\n");
        return 1;
    }
    avr_irq_register_notify(output, uartByte, avr);

    int state = cpu_Running;
    while (state != cpu_Done && state != cpu_Crashed && avr->cycle < limit) {
        state = avr_run(avr);
    }
    fflush(stdout);

    unsigned long lowest = floor;
    while (lowest <= memoryTop && avr->data[lowest] == paint) {
        ++lowest;
    }
    unsigned long depth = memoryTop + 1 - lowest;
    unsigned long spare = 0;
    while (floor - spare > memoryBottom && avr->data[floor - spare - 1] == paint) {
        ++spare;
    }
    fprintf(stderr, "simulated cycles: %llu, stack: %lu of %lu bytes, %lu bytes never used\n",
            (unsigned long long)avr->cycle, depth, (unsigned long)(memoryTop + 1 - floor), spare);
    int status = 0;
    if (state == cpu_Crashed) {
        fprintf(stderr, "uart_runner: the program crashed at pc 0x%x\n", (unsigned)avr->pc);
        status = 1;
    } else if (state != cpu_Done) {
        fprintf(stderr, "uart_runner: the program ran past %llu cycles\n", limit);
        status = 1;
    }
    if (lowest == floor) {
        fprintf(stderr, "uart_runner: the stack reached its floor 0x%lx\n", floor);
        status = 1;
    }
    avr_terminate(avr);
    return status;
}
