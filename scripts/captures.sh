#!/bin/bash
# Prints text captures of the real screens, taken with tmux from the running
# program, for the README's tour. Usage: scripts/captures.sh [binary]
set -euo pipefail
bin=$(realpath "${1:-build/korvanta}")
dir=$(mktemp -d)
sock=kv-captures-$$
trap 'tmux -L $sock kill-server 2>/dev/null || true; rm -rf "$dir"' EXIT
cd "$dir"
tmux -L $sock new -d -s k -x 80 -y 25 "TERM=xterm-256color '$bin'; sleep 5"
k() { tmux -L $sock send-keys -t k "$@"; sleep 0.25; }
shot() { echo "--- $1"; tmux -L $sock capture-pane -p -t k | sed -e 's/[[:space:]]*$//'; }
sleep 0.5
shot "title screen"
k x; sleep 0.5
shot "menu bar"
k f Enter
k i
shot "set-up"
k 1; k a
for v in 1000 500 2000 100 3000 200 300 50000 10000 5000; do k $v Enter; done
shot "assets"
k Enter
for v in 1000 2000 500 300 1500 10000 2000 20000 19100; do k $v Enter; done
k Enter
for v in 100000 60000 20000 1000 500 1500 5000 2000 8 9; do k $v Enter; done
shot "income statement"
k Enter; k n; k ab Enter
shot "save dialogue"
k x; sleep 0.3
k Enter; sleep 0.3
shot "ratios"
k x; sleep 0.3
k g Enter
k Enter; k f; k x
k d Enter; sleep 0.3
shot "growth report"
k x; k Enter; k Enter; k x
k F10; k F10
