# bash completion for korvalen
# Options come first and alone; after --combination its number. Times take
# no completion (and no file names: none is ever an argument).
_korvalen()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    if [[ $COMP_CWORD -eq 1 ]]; then
        COMPREPLY=($(compgen -W '--help -h --version -V --split --combination' -- "$cur"))
    elif [[ $COMP_CWORD -eq 2 && ${COMP_WORDS[1]} == --combination ]]; then
        COMPREPLY=($(compgen -W '0 1 2 4 5 6 7 8 9' -- "$cur"))
    fi
}
complete -F _korvalen korvalen
