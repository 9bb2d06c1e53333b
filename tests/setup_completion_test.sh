#!/usr/bin/env bash
# The bash completion of tessark-native-host-setup offers exactly the commands, options and
# browser names that the program's own help gives, so the two cannot drift apart.
#   setup_completion_test.sh PROGRAM COMPLETION_FILE
set -uo pipefail
program=$1 completion=$2
bash_completion=/usr/share/bash-completion/bash_completion
[[ -r $bash_completion ]] || { echo "needs $bash_completion (Debian package bash-completion)"; exit 1; }
# shellcheck source=/dev/null
source "$bash_completion"
# shellcheck source=/dev/null
source "$completion"

failures=0
# The sorted words the completion offers for the command line "$@", the last word being the one
# completed.
offered() {
  COMP_WORDS=(tessark-native-host-setup "$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="${COMP_WORDS[*]}"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  _tessark_native_host_setup tessark-native-host-setup "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort
}
expect_same() {
  local what=$1 expected=$2 actual=$3
  if [[ $expected == "$actual" ]]; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    diff <(echo "$expected") <(echo "$actual") | sed 's/^/  help (<) vs completion (>): /'
    failures=$((failures + 1))
  fi
}

# `help` lists the commands one to a line ("  name  text"); --help also lists each one's options.
main_help=$("$program" help) || { echo "$program help failed"; exit 1; }
commands=$(sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\)  .*/\1/p' <<<"$main_help" | sort)
[[ -n $commands ]] || { echo "no commands found in $program help"; exit 1; }
expect_same "commands" "$commands" "$(offered "")"

# "  -h,--help  text" or "  --option ARG ...  text", as CLI11 lists options: the long names.
long_options() { grep -oE '^  (-[a-zA-Z],)?--[a-z][a-z-]*' | sed 's/.*,//; s/^ *//' | sort; }
expect_same "options before a command" "$(long_options <<<"$main_help")" "$(offered -)"

for command in $commands; do
  [[ $command == help ]] && continue
  command_help=$("$program" help "$command") || { echo "$program help $command failed"; exit 1; }
  options=$(long_options <<<"$command_help")
  expect_same "options of $command" "$options" "$(offered "$command" --)"
  # "  --browser NAME:{chrome,...,all}": CLI11 lists the names the option takes.
  browsers=$(sed -n 's/^  --browser [A-Z]*:{\([^}]*\)}.*/\1/p' <<<"$command_help" | tr ',' '\n' | sort)
  if grep -qx -- --browser <<<"$options"; then
    [[ -n $browsers ]] || { echo "no browser names found in $program help $command"; exit 1; }
    expect_same "browsers of $command --browser" "$browsers" "$(offered "$command" --browser "")"
  fi
done
expect_same "commands after help" "$(grep -vx help <<<"$commands")" "$(offered help "")"

if ((failures)); then
  echo "$failures failed"
  exit 1
fi
echo "completion matches the help"
