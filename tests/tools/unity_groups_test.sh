#!/usr/bin/env bash
# Runs tools/unity_groups over a small library whose files keep helpers of one name, use a
# header's name that another file keeps to itself, or share nothing, and checks which files
# it lets share a batch; then compiles every batch it made, as the build would.
set -uo pipefail
source_root=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
lib="$work/lib"
mkdir -p "$lib"

cat > "$lib/limits.h" <<'CODE'
#pragma once
constexpr int kLimit = 8;
#define CASE(name) int Case_##name()
CODE
# Two files with a private helper of one name.
printf 'namespace {\nint Helper() { return 1; }\n}  // namespace\nint First() { return Helper(); }\n' > "$lib/first.cpp"
printf 'namespace {\nint Helper() { return 2; }\n}  // namespace\nint Second() { return Helper(); }\n' > "$lib/second.cpp"
# A private procedure whose result type is qualified, and a file that calls its own of that name.
printf '#include <cstddef>\nnamespace {\nstd::size_t Name() { return 1; }\n}  // namespace\nstd::size_t Named() { return Name(); }\n' > "$lib/named.cpp"
printf 'int Name();\nint Called() { return Name(); }\n' > "$lib/caller.cpp"
# A private constant named like one of a header that another file includes.
printf '#include "limits.h"\nint Limited() { return kLimit; }\n' > "$lib/limited.cpp"
printf 'namespace {\nconstexpr int kLimit = 4;\n}  // namespace\nint Own() { return kLimit; }\n' > "$lib/own_limit.cpp"
# Files that share nothing but a macro's use at the top of their anonymous namespaces.
printf '#include "limits.h"\nnamespace {\nCASE(one) { return 1; }\n}  // namespace\nint One() { return Case_one(); }\n' > "$lib/one.cpp"
printf '#include "limits.h"\nnamespace {\nCASE(two) { return 2; }\n}  // namespace\nint Two() { return Case_two(); }\n' > "$lib/two.cpp"

# Two files that bring a name of one spelling in from different namespaces.
printf 'namespace a {\nstruct Ev { int x; };\n}  // namespace a\nusing a::Ev;\nint A() { return Ev{1}.x; }\n' > "$lib/using_a.cpp"
printf 'namespace b {\nstruct Ev { int y; };\n}  // namespace b\nusing b::Ev;\nint B() { return Ev{2}.y; }\n' > "$lib/using_b.cpp"
# A file whose using-directive brings in a header's name that another file declares itself.
printf '#pragma once\nnamespace ui {\nstruct P { int a; };\n}  // namespace ui\n' > "$lib/ui.h"
printf 'struct P { int b; };\nint OwnP() { return P{2}.b; }\n' > "$lib/own_p.cpp"
printf '#include "ui.h"\nusing namespace ui;\nint Ui() { return P{1}.a; }\n' > "$lib/uses_ui.cpp"
printf '#include "ui.h"\nusing namespace ui;\nint Ui2() { return P{3}.a; }\n' > "$lib/uses_ui_too.cpp"

for file in first second named caller limited own_limit one two using_a using_b own_p uses_ui uses_ui_too; do
  printf 'lib\t%s\n' "$lib/$file.cpp"
done > "$work/sources.txt"
python3 "$source_root/tools/unity_groups" 8 "$work/sources.txt" "$work/groups.txt" ||
  { echo "FAIL tools/unity_groups did not run"; exit 1; }

group_of() { awk -F'\t' -v f="$lib/$1.cpp" '$1 == f { print $3 }' "$work/groups.txt"; }
apart() {
  if [ -n "$(group_of "$2")" ] && [ "$(group_of "$2")" = "$(group_of "$3")" ]; then
    echo "FAIL $1: $2 and $3 share $(group_of "$2")"; failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}
together() {
  if [ -z "$(group_of "$2")" ] || [ "$(group_of "$2")" != "$(group_of "$3")" ]; then
    echo "FAIL $1: $2 and $3 are not in one batch"; failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}

apart "two private helpers of one name" first second
apart "a private procedure with a qualified result type and a caller of its name" named caller
apart "a private constant and a header's of that name" limited own_limit
together "files that share only a macro's use" one two
apart "two files that bring in a name of one spelling from different namespaces" using_a using_b
apart "a name a using-directive brings in and a file's own of that name" own_p uses_ui
together "files whose using-directives bring in one namespace" uses_ui uses_ui_too

# Every batch compiles as one source.
for group in $(cut -f3 "$work/groups.txt" | sort -u); do
  awk -F'\t' -v g="$group" '$3 == g { printf "#include \"%s\"\n", $1 }' "$work/groups.txt" > "$work/$group.cpp"
  if ! output=$(c++ -std=c++20 -fsyntax-only "$work/$group.cpp" 2>&1); then
    echo "FAIL batch $group does not compile:"; echo "$output"; failures=$((failures + 1))
  else
    echo "ok   batch $group compiles"
  fi
done

exit $((failures > 0))
