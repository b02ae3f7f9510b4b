# Reading qob-site-load's report, for the tests that source this file.

# The value of FIELD ("p50", "p99", "failed", "requests") in the report's line WHAT
# ("probe", "publications", "rankings").
load_figure() {
    local report=$1 what=$2 field=$3
    case "$field" in
    requests) sed -n "s/^$what: \([0-9]*\) requests .*/\1/p" "$report" ;;
    failed) sed -n "s/^$what: .*, failed \([0-9]*\)$/\1/p" "$report" ;;
    *) sed -n "s/^$what: .* $field \([0-9.]*\) ms.*/\1/p" "$report" ;;
    esac
}

# Of the line "held: ...": "open", "closed" or "longest" (seconds).
held_figure() {
    local report=$1 field=$2
    case "$field" in
    open) sed -n 's/^held: .*: \([0-9]*\) open at the end.*/\1/p' "$report" ;;
    closed) sed -n 's/^held: .*, \([0-9]*\) closed by the site.*/\1/p' "$report" ;;
    longest) sed -n 's/^held: .*the longest open \([0-9.]*\) s$/\1/p' "$report" ;;
    esac
}

# True when the number A is at most B.
at_most() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a != "" && a + 0 <= b + 0) }'; }

# The probe was answered every time, its p99 under LIMIT ms.
check_probe() {
    local report=$1 limit=$2 p99 failed
    p99=$(load_figure "$report" probe p99)
    failed=$(load_figure "$report" probe failed)
    [ "$failed" = 0 ] || { echo "FAILED: $failed of the probe's requests were not answered 200" >&2; return 1; }
    at_most "$p99" "$limit" || { echo "FAILED: the probe's p99 is $p99 ms, not under $limit ms" >&2; return 1; }
    echo "probe from another address: p50 $(load_figure "$report" probe p50) ms, p99 $p99 ms"
}
