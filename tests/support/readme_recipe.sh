# Sourced by the tests and benchmarks that run README's recipes as written.
# readme_recipe README PATTERN prints the one indented block of README's
# "Many directories" section that holds PATTERN (a fixed string), without
# its indent; it fails unless exactly one block holds it.
readme_recipe() {
    awk -v pattern="$2" '
        /^## / { inside = ($0 == "## Many directories") }
        function close_block() {
            if (block != "" && index(block, pattern)) { found++; text = block }
            block = ""
        }
        inside && /^    / { block = block substr($0, 5) "\n"; next }
        inside && /^$/ && block != "" { block = block "\n"; next }
        { close_block() }
        END {
            close_block()
            if (found != 1) {
                printf "README: %d blocks of \"Many directories\" hold \"%s\"\n", found, pattern > "/dev/stderr"
                exit 1
            }
            sub(/\n+$/, "\n", text)
            printf "%s", text
        }' "$1"
}
