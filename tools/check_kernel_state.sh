#!/usr/bin/env bash
# Checks that the kernel keeps no state between calls: lists the writable
# data symbols of the kernel's library and fails naming any that is not
# allowed below.
#
#   tools/check_kernel_state.sh [build/kernel/libordwell_kernel.a]
#
# Writable data is an object or thread-local symbol in a writable section
# (.data, .bss, .tdata, .tbss and their subsections). Relocated constants
# (.data.rel.ro: a const table of pointers in position-independent code) are
# read-only once the program has started, so they are not state; nm prints
# them with a data letter all the same, which is why the section decides.
#
# What may stay process-wide, and why:
#   - CPU feature detection: found once into a constant, then only read.
#   - The allocator hook: one per process by design (tests swap it in turn).
#   - The image handle table and its lock: handles name images across calls.
#   - The libraries' one-time set-up, thread-safe as a function's static is:
#     cfitsio's driver registration, libtiff's silenced default handlers.
#   - cfitsio's turn: cfitsio keeps process-wide state of its own (its open
#     files, its message stack), so a FITS read holds one lock from its open
#     to its close, and the table of open regions cfitsio's integer handles
#     index lives under that lock.
#   - What the C++ runtime emits: the personality routine's reference, the
#     typeinfo and vtables of std:: templates, std:: inline statics.
#   - The guard variable of any allowed static.
set -euo pipefail

archive=${1:-build/kernel/libordwell_kernel.a}
if [ ! -f "$archive" ]; then
  echo "check_kernel_state: no library at $archive (build first)" >&2
  exit 2
fi
command -v nm >/dev/null || { echo "check_kernel_state: nm is missing (binutils)" >&2; exit 2; }

# object-file regex <TAB> symbol regex (demangled, whole name); one a line.
allowed=$(cat <<'EOF'
graytables\.cpp\.o	\(anonymous namespace\)::HaveAVX2\(\)::have
area_avx2\.cpp\.o	area_simd::Avx2Available\(\)::have
pcx_codec\.cpp\.o	DecodeRows\(.*\)::avx2
pcx_codec\.cpp\.o	EncodeRuns\(.*\)::avx2
imageio\.cpp\.o	\(anonymous namespace\)::g_allocator
imageio\.cpp\.o	\(anonymous namespace\)::g_(images|blocks)
imageio\.cpp\.o	\(anonymous namespace\)::g_[A-Za-z]*([Ll]ock|[Mm]utex)
fts\.cpp\.o	\(anonymous namespace\)::RegisterRegions\(\)::registered
fts\.cpp\.o	\(anonymous namespace\)::(g_fitsLock|g_regions)
tiff\.cpp\.o	\(anonymous namespace\)::OpenMemory\(.*\)::quiet
.*	DW\.ref\.__gxx_personality_v0
.*	(typeinfo|typeinfo name|vtable|VTT|construction vtable) for std::.*
.*	std::.*
EOF
)

nm -C --defined-only --format=sysv "$archive" | awk -F'|' -v allowed="$allowed" '
  function load(text,    lines, n, i, f) {
    n = split(text, lines, "\n")
    for (i = 1; i <= n; ++i) {
      if (lines[i] == "") continue
      split(lines[i], f, "\t")
      ++count; member[count] = f[1]; symbol[count] = f[2]
    }
  }
  function trim(s) { gsub(/^[ \t]+|[ \t]+$/, "", s); return s }
  function permitted(obj, name,    i) {
    sub(/^guard variable for /, "", name)
    for (i = 1; i <= count; ++i)
      if (obj ~ ("^(" member[i] ")$") && name ~ ("^(" symbol[i] ")$")) return 1
    return 0
  }
  BEGIN { count = 0; load(allowed); bad = 0; seen = 0 }
  /^Symbols from / {
    obj = $0; sub(/.*\[/, "", obj); sub(/\].*/, "", obj); next
  }
  NF >= 7 {
    type = trim($4); section = trim($7); name = trim($1)
    if (type != "OBJECT" && type != "TLS") next
    if (section !~ /^\.(data|bss|tdata|tbss)/ || section ~ /^\.data\.rel\.ro/) next
    ++seen
    if (!permitted(obj, name)) { printf "kernel state: %s: %s (%s)\n", obj, name, section; ++bad }
  }
  END {
    if (bad) {
      printf "kernel state: %d writable data symbol(s) not allowed: the kernel must keep no state between calls\n", bad
      exit 1
    }
    printf "kernel state: %d writable data symbols, every one allowed\n", seen
  }'
