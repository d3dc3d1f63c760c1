# Prints what zsh's completion offers for a command line, one match a line.
# usage: zsh -f zsh_complete.zsh DIRECTORY_WITH_COMPLETION "command line"
# An interactive zsh on a pseudo-terminal gets the line and a TAB; compadd is wrapped to print
# each match. ^U (not ^C, which the terminal would deliver at once) ends the line in order.
zmodload zsh/zpty
zpty z zsh -f -i
zpty -w z "PS1='<ready>'; fpath=($1 \$fpath); autoload -U compinit; compinit -u -D"
zpty -w z 'compadd() { builtin compadd -O __m "$@"; print -rl -- "<m>"${^__m}; builtin compadd "$@" }'
zpty -w z "zstyle ':completion:*' list-prompt ''; zstyle ':completion:*' menu no"
zpty -w z "print READY"
while zpty -r z line; do [[ $line == READY* ]] && break; done
# Keys typed before the line editor shows its prompt would be read without completion.
zpty -r z line '*<ready>'
zpty -w -n z "$2"$'\t'
zpty -w -n z $'\C-u'
zpty -w z 'print DONE'
while zpty -r z line; do
  [[ $line == *DONE* ]] && break
  [[ $line == *'<m>'* ]] && print -r -- ${${line##*<m>}%%$'\r'}
done
zpty -d z
