#!/usr/bin/env bash
# Whole-process benchmark: every output form of `customer list` against the floor (curl of the
# same body from the same local server to /dev/null) and the tool a user would pick instead
# (jq), with peak memory; --all-pages against curl fetching the same pages on one connection;
# start-up against a static C program. The paged shape (one page of the whole list, which the
# service sends with paging headers) is timed against its own floor in the same way.
#
#   bench/run.sh [path/to/korvane]        (default: build/korvane)
#   RECORDS=115530 PAGES=300 RUNS=5 bench/run.sh
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
korvane="$(realpath "${1:-$here/../build/korvane}")"
records="${RECORDS:-115530}"
pages="${PAGES:-300}"
runs="${RUNS:-5}"

# The public tools the figures come from, installed from Debian when missing.
"$here/../scripts/install-deps.sh" bench

work="$(mktemp -d)"
server_pid=""
cleanup() {
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=bench/common.sh
. "$here/common.sh"
start_server "$records"
url="$base/v1/Customers"
curl -s "$url" >"$work/body.json"
body_bytes=$(stat -c %s "$work/body.json")

# A fresh home and folder: no profile, no .env; the key comes from the environment.
mkdir -p "$work/home" "$work/cwd"
cd "$work/cwd"
export HOME="$work/home" KORVANE_CLI_API_KEY=bench-key
k="$korvane --endpoint $base"

# Peak resident memory of a command in MiB.
peak() {
  /usr/bin/time -f %M -o "$work/mem" sh -c "$1" >/dev/null 2>&1 || true
  awk '{printf "%.0f", $1 / 1024}' "$work/mem"
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.1f", a / b }'; }

cols='[.id, .number, .companyName, .firstName, .lastName, .email]'
floor=$(median "curl -s $url -o /dev/null")
printf 'body: %s records, %.1f MiB (%s bytes); floor (curl > /dev/null): %s s\n\n' "$records" \
  "$(awk -v b="$body_bytes" 'BEGIN { print b / 1048576 }')" "$body_bytes" "$floor"
printf '%-13s %9s %8s %9s %9s %10s\n' form korvane/s xfloor jq/s jq/ours peak/MiB
list_args=""
form() {
  local name="$1" args="$2" alternative="$3"
  local ours mem alt=- speedup=-
  ours=$(median "$k customer list $list_args $args")
  mem=$(peak "$k customer list $list_args $args")
  if [ -n "$alternative" ]; then
    alt=$(median "sh -c 'curl -s $url | $alternative > /dev/null'")
    speedup=$(ratio "$alt" "$ours")
  fi
  printf '%-13s %9s %8s %9s %9s %10s\n' "$name" "$ours" "$(ratio "$ours" "$floor")" "$alt" "$speedup" "$mem"
}
form json "--output json" "jq ."
form compact-json "--output compact-json" "jq -c ."
form colored-json "--output colored-json" "jq -C ."
form csv "--output csv" "jq -r '.[] | $cols | @csv'"
form tsv "--output tsv" "jq -r '.[] | $cols | @tsv'"
form markdown "--output md" "jq -r '.[] | $cols | map(tostring) | \"| \" + join(\" | \") + \" |\"'"
form table "--output table" "jq -r '.[] | $cols | @tsv' | column -t -s \"\$(printf '\\\\t')\""
form yaml "--output yaml" ""
form toon "--output toon" ""

# The paged shape: the items come wrapped with the paging members.
paged_url="$url?PageIndex=1&PageSize=$records"
curl -s "$paged_url" -o /dev/null # the server builds a page on its first request
floor=$(median "curl -s '$paged_url' -o /dev/null")
list_args="--page 1 --page-size $records"
printf '\npaged (--page 1 --page-size %s), floor (curl > /dev/null): %s s\n' "$records" "$floor"
form json "--output json" ""
form csv "--output csv" ""
form table "--output table" ""
form yaml "--output yaml" ""
form toon "--output toon" ""

# --all-pages: korvane against curl fetching the same pages on one connection.
page_urls=""
for i in $(seq "$pages"); do page_urls="$page_urls $url?PageIndex=$i&PageSize=100"; done
echo "$page_urls" | tr ' ' '\n' | sed '/^$/d; s/^/url = /' >"$work/pages.curl"
curl -s -K "$work/pages.curl" >"$work/pages.json"
pages_bytes=$(stat -c %s "$work/pages.json")
paged_records=$(( pages * 100 < records ? pages * 100 : records ))
curl_pages=$(median "curl -s -K $work/pages.curl -o /dev/null")
ours_pages=$(median "$k customer list --all-pages --limit $paged_records --output compact-json")
mem_pages=$(peak "$k customer list --all-pages --limit $paged_records --output compact-json")
printf '\n--all-pages, %s pages (%.1f MiB): korvane %.3f ms/page, curl %.3f ms/page (%sx), peak %s MiB\n' \
  "$pages" "$(awk -v b="$pages_bytes" 'BEGIN { print b / 1048576 }')" \
  "$(awk -v t="$ours_pages" -v n="$pages" 'BEGIN { print 1000 * t / n }')" \
  "$(awk -v t="$curl_pages" -v n="$pages" 'BEGIN { print 1000 * t / n }')" \
  "$(ratio "$ours_pages" "$curl_pages")" "$mem_pages"

# Start-up against a static C program that prints one line.
printf '#include <stdio.h>\nint main(void) { puts("hello"); return 0; }\n' >"$work/hello.c"
cc -O2 -static -o "$work/hello" "$work/hello.c"
c_start=$(median "$work/hello")
printf '\nstart-up (static C program: %.2f ms)\n' "$(awk -v t="$c_start" 'BEGIN { print 1000 * t }')"
group_help="invoice"
$korvane invoice --help >/dev/null 2>&1 || group_help="customer"
startup() {
  local t
  t=$(median "$1")
  printf '  %-28s %6.2f ms %5sx\n' "$2" "$(awk -v t="$t" 'BEGIN { print 1000 * t }')" "$(ratio "$t" "$c_start")"
}
startup "$korvane --version" "--version"
startup "$korvane --help" "--help"
startup "$korvane $group_help --help" "$group_help --help"
# Unset here rather than through env(1), whose own start would be counted too.
unset KORVANE_CLI_API_KEY
startup "$korvane customer list" "customer list without a key"
