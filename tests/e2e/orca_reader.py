"""Orca, the screen reader, on a test's accessibility bus, with what it says
written down: Orca's own record of each message it speaks (its debug
file), and speech-dispatcher run from a temporary HOME with one output
module, the generic one, whose command adds each message to a file as a
line. Sound goes to ALSA's null device (with no sound device at all the
speech server's audio start hangs Orca after a message or two).
"""

import json
import os
import re
import shutil
import signal
import subprocess
import tempfile

from harness import STEP_BOUND, poll, stop_process

SPEECHD_CONF = """\
AudioOutputMethod "alsa"
DefaultModule "said"
AddModule "said" "sd_generic" "said.conf"
Timeout 600
LogLevel 3
"""

# $DATA comes quoted by the module itself; each message is one line.
SAID_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' | tr '\\\\n\\\\r' '  ' >> {spoken}; echo >> {spoken}"
AddVoice "en" "MALE1" "said"
GenericLanguage "en" "en" "utf-8"
"""

ASOUNDRC = """\
pcm.!default { type null }
ctl.!default { type hw card 0 }
"""

# Only what a person hears from the program: no echo of the keys typed, no
# tutorial hints.
SETTINGS = {
    "general": {
        "enableSpeech": True,
        "speechServerFactory": "orca.speechdispatcherfactory",
        "enableKeyEcho": False,
        "enableEchoByCharacter": False,
        "enableEchoByWord": False,
        "enableEchoBySentence": False,
        "enableTutorialMessages": False,
        "enableMnemonicSpeaking": False,
        "enablePositionSpeaking": True,
        "enableSound": False,
        "enableBraille": False,
        "enableBrailleMonitor": False,
        "enableSpeechIndentation": False,
        "speakNumbersAsDigits": False,
        "startingProfile": ["Default", "default"],
        "activeProfile": ["Default", "default"],
        "profile": ["Default", "default"],
        "firstStart": False,
    },
    "keybindings": {},
    "pronunciations": {},
    "profiles": {"default": {"profile": ["Default", "default"]}},
}


# Orca's own launcher allows one Orca per user: it refuses to start beside
# another, and with --replace it kills every process of the user named
# orca. The tests run beside each other (and beside other sessions), so Orca
# is started here as its launcher does, less that check; its debug file is
# line-buffered, so that what it holds is there when a test fails.
LAUNCH = """
import sys
from orca import debug
debug.debugLevel = debug.LEVEL_ALL
debug.eventDebugLevel = debug.LEVEL_OFF
debug.debugFile = open(sys.argv[1], "w", buffering=1)
from orca import orca
orca.getSettingsManager().activate(None, {})
sys.exit(orca.main())
"""


# Orca's record of each message it speaks.
SPEECH_OUTPUT = re.compile(r"^[0-9:.]+ - SPEECH OUTPUT: '(.*)'\{[^\n]*\}$", re.MULTILINE)


class Orca:
    """Orca on bus (an AccessibilityBus) and display; said() is everything
    it has spoken, one message a line."""

    def __init__(self, display, bus):
        self.root = tempfile.mkdtemp(prefix="zembra-orca-")
        home = os.path.join(self.root, "home")
        runtime = os.path.join(self.root, "runtime")
        config = os.path.join(home, ".config")
        data = os.path.join(home, ".local", "share")
        for d in (os.path.join(config, "speech-dispatcher", "modules"), os.path.join(data, "orca"), runtime):
            os.makedirs(d, exist_ok=True)
        os.chmod(runtime, 0o700)
        self.spoken = os.path.join(self.root, "spoken.txt")
        open(self.spoken, "w").close()
        with open(os.path.join(config, "speech-dispatcher", "speechd.conf"), "w", encoding="utf-8") as f:
            f.write(SPEECHD_CONF)
        with open(os.path.join(config, "speech-dispatcher", "modules", "said.conf"), "w", encoding="utf-8") as f:
            f.write(SAID_CONF.format(spoken=self.spoken))
        with open(os.path.join(home, ".asoundrc"), "w", encoding="utf-8") as f:
            f.write(ASOUNDRC)
        with open(os.path.join(data, "orca", "user-settings.conf"), "w", encoding="utf-8") as f:
            json.dump(SETTINGS, f)
        env = bus.reader_env(display)
        env = {k: v for k, v in env.items() if not k.startswith(("XDG_", "SPEECHD_"))}
        env.update(HOME=home, XDG_CONFIG_HOME=config, XDG_DATA_HOME=data, XDG_RUNTIME_DIR=runtime,
                   XDG_CACHE_HOME=os.path.join(home, ".cache"), LANG="C.UTF-8", LC_ALL="C.UTF-8",
                   GTK_THEME="Adwaita", PYTHONUNBUFFERED="1")
        socket = os.path.join(runtime, "speechd.sock")
        env["SPEECHD_ADDRESS"] = "unix_socket:" + socket
        self.log = open(os.path.join(self.root, "orca.log"), "wb")
        # The speech server is ours, in single mode, so that Orca starts none.
        self.speechd = subprocess.Popen(["speech-dispatcher", "-s", "-t", "0", "-c", "unix_socket", "-S", socket,
                                         "-C", os.path.join(config, "speech-dispatcher"),
                                         "-L", self.root, "-P", os.path.join(self.root, "speechd.pid")],
                                        env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                        start_new_session=True)
        poll(lambda: os.path.exists(socket), STEP_BOUND, "the speech server's socket")
        self.debug = os.path.join(self.root, "orca-debug.txt")
        self.proc = subprocess.Popen(["/usr/bin/python3", "-c", LAUNCH, self.debug],
                                     env=env, stdin=subprocess.DEVNULL, stdout=self.log, stderr=self.log,
                                     start_new_session=True)
        self.env = env

    def said(self):
        """What Orca handed to the speech server, one message a line, from
        its own record: the server drops a message that the next one cuts
        short before its module has run, which on a loaded machine is any."""
        try:
            with open(self.debug, encoding="utf-8", errors="replace") as f:
                text = f.read()
        except FileNotFoundError:
            return []
        return [m.group(1).strip() for m in SPEECH_OUTPUT.finditer(text) if m.group(1).strip()]

    def spoken_by_server(self):
        """What the speech server's module wrote, one message a line."""
        with open(self.spoken, encoding="utf-8", errors="replace") as f:
            return [line.strip() for line in f.read().split("\n") if line.strip()]

    def wait_said(self, what, test, start=0):
        """The index after the first message from start on that passes test."""
        def found():
            lines = self.said()
            return next((i + 1 for i in range(start, len(lines)) if test(lines[i])), None)
        try:
            return poll(found, STEP_BOUND, what)
        except AssertionError as e:
            raise AssertionError("%s; said: %s" % (e, self.said()[start:])) from None

    def stop(self):
        stop_process(self.proc)
        # The speech server's output modules are its children, in its group.
        if self.speechd.poll() is None:
            os.killpg(self.speechd.pid, signal.SIGTERM)
        stop_process(self.speechd)
        self.log.close()
        if os.environ.get("ZEMBRA_KEEP_ORCA"):
            print("Orca's files are kept in", self.root)
        else:
            shutil.rmtree(self.root, ignore_errors=True)
