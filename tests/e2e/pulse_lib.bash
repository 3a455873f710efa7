# A private PulseAudio for the sound tests, for scripts that source tmux_lib.bash first: its own
# runtime folder in the test's work folder, a null sink keylog plays into (its monitor is what the
# tests record), the native protocol on a socket there, reached by ALSA's pulse plugin.
#
#   pulse_start [LINE...]   starts the server (each LINE is one more line of its configuration, a pipe
#                           source for instance), points PULSE_SERVER at it and waits until it answers;
#                           skips the test when the server, its tools or the plugin are missing
#   PA, PA_PID              the server's folder and process; the script's EXIT trap kills PA_PID

for tool in pulseaudio parec pactl python3; do
    command -v $tool >/dev/null 2>&1 || { echo "SKIP: $tool missing"; exit 0; }
done
ls /usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so >/dev/null 2>&1 || { echo "SKIP: ALSA's pulse plugin missing"; exit 0; }

pulse_start() {
    PA="$WORK/pulse"
    mkdir -p "$PA"
    chmod 700 "$PA"
    {
        echo "load-module module-native-protocol-unix auth-anonymous=1 socket=$PA/native"
        echo "load-module module-null-sink sink_name=keylog_test rate=48000 channels=1 norewinds=1"
        local line
        for line in "$@"; do echo "$line"; done
        echo "set-default-sink keylog_test"
    } >"$PA/server.pa"
    # Root is allowed a per-user server when it is not a daemon of the system; it must never exit by itself.
    (cd "$PA" && exec env XDG_RUNTIME_DIR="$PA" HOME="$PA" pulseaudio -n --daemonize=no --exit-idle-time=-1 \
        --disallow-exit --disallow-module-loading=no --use-pid-file=no -F "$PA/server.pa" --log-target=stderr \
        >"$PA/log" 2>&1) &
    PA_PID=$!
    export PULSE_SERVER="unix:$PA/native" PULSE_LOG=0
    for _ in $(seq 100); do
        pactl info >/dev/null 2>&1 && return 0
        sleep 0.1
    done
    echo "FAIL: the sound server did not start"
    cat "$PA/log"
    exit 1
}
