# Sourced by the plugin's tests: Open Babel loads the build's plugin and no
# other. Of two plugins with one name it takes the first it finds, so an
# installed crd2f01-openbabel would otherwise serve the tests in the
# build's place. BABEL_LIBDIR becomes a folder of the test's own: Open
# Babel's own plugins less any file of the build plugin's name, and the
# build's plugin; then the file Open Babel runs is checked to be the build's.
# In a sanitizer build, CRD2F01_SANITIZER_RUNTIME names the runtime that
# obabel, no sanitized program itself, must load before the plugin.
#   use_build_plugin PLUGIN OPENBABEL_PLUGINS FOLDER
obabel() {
    if [ -n "${CRD2F01_SANITIZER_RUNTIME:-}" ]; then
        # Open Babel's own leaks at exit are not ours to report.
        LD_PRELOAD="$CRD2F01_SANITIZER_RUNTIME" ASAN_OPTIONS=detect_leaks=0 command obabel "$@"
    else
        command obabel "$@"
    fi
}

use_build_plugin() {
    local plugin="$1" system="$2" folder="$3" file loaded
    mkdir -p "$folder"
    for file in "$system"/*; do
        [ "$(basename "$file")" = "$(basename "$plugin")" ] || ln -s "$file" "$folder/"
    done
    ln -s "$plugin" "$folder/"
    export BABEL_LIBDIR="$folder"
    loaded=$(LD_DEBUG=files obabel -L formats 2>&1 >/dev/null | sed -n 's/.*calling init: \(.*f05format.*\)$/\1/p')
    if [ "$(readlink -f "$loaded")" != "$(readlink -f "$plugin")" ]; then
        echo "Open Babel runs the plugin '$loaded', not the build's $plugin"
        exit 1
    fi
}
