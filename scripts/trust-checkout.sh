# Sourced by the test scripts. Run as root in a checkout that is someone else's (a user's clone,
# run with sudo), git refuses to read it as not root's own, and so do the git processes that a
# clone of it starts. It is the checkout under test, whose code these scripts build and run as
# root anyway, so for this run alone git is told it is safe, through a global config file of the
# run's own, which those processes read too (a -c option does not reach them).
if [[ $(stat -c %u .) != $(id -u) && -z ${TESSARK_GIT_CONFIG:-} ]]; then
  TESSARK_GIT_CONFIG=$(mktemp)
  export TESSARK_GIT_CONFIG
  [[ -n ${GIT_CONFIG_GLOBAL:-} && -f $GIT_CONFIG_GLOBAL ]] && cat "$GIT_CONFIG_GLOBAL" >"$TESSARK_GIT_CONFIG"
  [[ -z ${GIT_CONFIG_GLOBAL:-} && -f $HOME/.gitconfig ]] && cat "$HOME/.gitconfig" >"$TESSARK_GIT_CONFIG"
  git config --file "$TESSARK_GIT_CONFIG" --add safe.directory '*'
  export GIT_CONFIG_GLOBAL=$TESSARK_GIT_CONFIG
fi
