# fish completion for korvalen: one option, then its operands (no files).
complete -c korvalen -f
set -l first 'test (count (commandline -opc)) -eq 1'
complete -c korvalen -n $first -s h -l help -d 'Show the usage text'
complete -c korvalen -n $first -s V -l version -d 'Show the release'
complete -c korvalen -n $first -l split -d 'Split for SHORTER LONGER RUNTIME'
complete -c korvalen -n $first -l combination -d 'Split for combination N and RUNTIME'
set -l number 'test (count (commandline -opc)) -eq 2; and test (commandline -opc)[2] = --combination'
for pair in '0 optimal SP & LP' '1 optimal LP & SLP' '2 optimal SP & SLP' \
        '4 standard SP & LP' '5 standard LP & SLP' '6 standard SP & SLP' \
        '7 exact SP & LP' '8 exact LP & SLP' '9 exact SP & SLP'
    set -l n (string split -m 1 ' ' $pair)
    complete -c korvalen -n $number -a $n[1] -d $n[2]
end
