#!/bin/sh
# Can this machine run 32-bit x86 programs? ia32-probe.sh DIR
# Builds the smallest real one in DIR (it only exits, with status 42, through
# the 32-bit system call gate) and runs it. Exits with 0 when it ran, and
# otherwise prints why not and exits with 1.
# With --refused it marks the program as one for another processor first,
# which no kernel runs: the way to see the refusal on a machine that has
# 32-bit support.
set -u
refused=false
if [ "${1:-}" = --refused ]; then
  refused=true
  shift
fi
dir=${1:?usage: ia32-probe.sh [--refused] DIR}
mkdir -p "$dir"
program=$dir/exit42

if ! printf '.globl _start\n_start:\n  movl $1, %%eax\n  movl $42, %%ebx\n  int $0x80\n' |
    as --32 -o "$program.o" - 2>"$dir/as.log" ||
    ! ld -m elf_i386 -o "$program" "$program.o" 2>"$dir/ld.log"; then
  echo "no 32-bit test program could be made here: $(cat "$dir/as.log" "$dir/ld.log" | head -n1)"
  exit 1
fi
if $refused; then
  # e_machine, at offset 18: 0x28 is ARM.
  printf '\050' | dd of="$program" bs=1 seek=18 conv=notrunc 2>/dev/null
fi

"$program" 2>"$dir/run.log"
status=$?
[ $status -eq 42 ] && exit 0
why=$(head -n1 "$dir/run.log")
why=${why##*: }  # the shell's words for it, without the file name
echo "this machine's kernel does not run 32-bit x86 programs (a 32-bit test program ended with status $status${why:+: $why})"
exit 1
