# Bash completion of qdrinfo: its options, drawing files (and folders) as FILE arguments.
_qdrinfo() {
  local current previous
  current=${COMP_WORDS[COMP_CWORD]}
  previous=${COMP_WORDS[COMP_CWORD - 1]}
  case $previous in
    --prop | -j | --jobs)
      # A number follows; there is nothing to offer.
      COMPREPLY=()
      return
      ;;
  esac
  if [[ $current == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "--prop --all --json -r --recursive -j --jobs --help
      --version" -- "$current")
    return
  fi
  # Drawings, letter case of the extension ignored, and folders to go into.
  local IFS=$'\n'
  mapfile -t COMPREPLY < <(compgen -d -- "$current"; compgen -f -X '!*.[Qq][Dd][Rr]' -- "$current")
  compopt -o filenames 2>/dev/null
}
complete -F _qdrinfo qdrinfo
