#!/usr/bin/env bash
# Writes tessark-native-host-setup(1) from the program's own help, so that the page and the help
# cannot drift apart: help2man turns `help` (the commands without their options) into the page, each `help COMMAND` into a part of
# COMMANDS, and the examples are the first sh block of doc/registration.md ("Registering with a
# browser").
#   setup-manual.sh PROGRAM REGISTRATION_PAGE EXTRA_SECTIONS OUTPUT
# help2man dates the page from SOURCE_DATE_EPOCH when it is set.
set -euo pipefail
program=$1 readme=$2 extra=$3 output=$4  # readme: the page with the examples
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() {
  echo "setup-manual.sh: $*" >&2
  exit 1
}
version=$("$program" --version) || fail "$program --version failed"
version=${version##* }
# Text as roff: escaped backslashes and hyphens, and no line taken for a request.
as_roff() { sed -e 's/\\/\\e/g' -e 's/-/\\-/g' -e "s/^\\([.']\\)/\\\\\\&\\1/"; }
page_for() { help2man --no-info --version-string="$version" "$@" "$program"; }

mapfile -t commands < <("$program" help | sed -n '/^Commands:/,/^$/s/^  \([a-z][a-z-]*\)  .*/\1/p' | grep -vx help)
((${#commands[@]})) || fail "no commands in $program help"

{
  echo "[COMMANDS]"
  for command in "${commands[@]}"; do
    page_for --help-option="help $command" >"$work/page"
    echo ".SS $command"
    sed -n '/^\.SH SYNOPSIS$/,/^\.SH DESCRIPTION$/{/^\.SH/!p}' "$work/page"
    echo ".PP"
    # The command's description, its OPTIONS and what follows them (CLI11 puts the command's
    # details and exit statuses after the options). A page has one level of subsections, taken
    # here by the commands: their own headings become bold paragraph leads.
    awk '/^\.SH DESCRIPTION$/ { inside = 1; next }
         /^\.SH OPTIONS$/ && inside { print ".PP"; print "\\fBOptions:\\fR"; next }
         /^\.SH / { inside = 0 }
         inside' "$work/page" |
      sed '/^\.SS "/{s/-/\\-/g;s/^\.SS "\(.*\)"$/.PP\n\\fB\1\\fR/}'
  done

  echo "[EXAMPLES]"
  # Inside the block, "# " starts a shell comment, not a heading.
  examples=$(awk 'inside && /^```$/ { exit }
                  inside { print; next }
                  /^# Registering with a browser/ { section = 1; next }
                  section && /^# / { exit }
                  section && /^```sh$/ { inside = 1 }' "$readme")
  [[ -n $examples ]] || fail "no sh example block under \"# Registering with a browser\" in $readme"
  in_commands=false
  while IFS= read -r line; do
    if [[ $line == "#"* ]]; then
      $in_commands && printf '.fi\n.RE\n'
      in_commands=false
      printf '.PP\n'
      printf '%s\n' "${line#"#"}" | sed 's/^ *//' | as_roff
    else
      $in_commands || printf '.RS\n.nf\n'
      in_commands=true
      printf '%s\n' "$line" | as_roff
    fi
  done <<<"$examples"
  $in_commands && printf '.fi\n.RE\n'
} >"$work/include"

page_for --help-option=help --include="$work/include" --include="$extra" --output="$work/page.1" \
  --name="register the Tessark native-messaging host with browsers, and check the registration"
mv "$work/page.1" "$output"
