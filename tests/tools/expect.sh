# Shared by the tests of the source-tree checks. expect NAME STATUS PATTERN [ARGS...]: the check
# "$check", run over "$work/tree" with ARGS, exits with STATUS and prints PATTERN; a failure is
# printed with the output and counted in $failures.
expect() {
  local output status
  output=$(python3 "$check" --root "$work/tree" "${@:4}" 2>&1)
  status=$?
  if [ "$status" -ne "$2" ] || ! grep -q -- "$3" <<<"$output"; then
    echo "FAIL $1: exit $status, wanted $2 and '$3'; output:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok   $1"
  fi
}
