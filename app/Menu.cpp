#include "app/Menu.h"

#include <algorithm>
#include <istream>
#include <ostream>
#include <utility>

#include "app/ConsoleInput.h"
#include "camera/CameraList.h"
#include "common/Logger.h"

namespace qcl {
namespace {

// Launch strings up to this length fit the menu line whole; longer ones are cut to kShownPrefix.
constexpr std::size_t kLongestShownWhole = 50;
constexpr std::size_t kShownPrefix = 47;

const char* const kHelpText =
    "\n"
    "b - set camera backend\n"
    "    Set the camera backend to one of the following values:\n"
    "    0: Default, 700: Directshow, 1400: Microsoft Media Foundation, 200: Video for Linux\n"
    "c - set code type\n"
    "    Set quorel code type: Black-and-White (default) or Color. Can be toggled during "
    "camera view.\n"
    "d - set device number\n"
    "    To open default camera set 0. The device number is used only if the launch string is "
    "empty.\n"
    "h - set frame height\n"
    "    Set the camera frame height. Only listed heights are allowed.\n"
    "i - help information\n"
    "l - set logging level\n"
    "    Set the logging level to one of the following values:\n"
    "    All, Debug, Info, Warning, Error, Fatal, Off\n"
    "m - set camera mode\n"
    "    Camera specific mode or -1 for camera default mode.\n"
    "o - set output mode\n"
    "    Set binary data output mode: binary (default) or hexadecimal.\n"
    "p - set camera launch string\n"
    "    Supported launch strings depend on the available camera backends.\n"
    "    Typical examples are:\n"
    "    \"http://camera.local:8080/video.mjpg\"\n"
    "    \"rtsp://viewer:secret@192.168.1.64:554/stream1\"\n"
    "    \"libcamerasrc camera-name=/base/soc/i2c0mux/i2c@1/imx219@10 ! "
    "video/x-raw,width=640,height=480 ! videoconvert ! appsink name=appsink\"\n"
    "s - start camera\n"
    "    Uses the selected camera device, backend, and resolution.\n"
    "u - show command line parameters\t\n"
    "    Show the usage of this application in non-interactive command line mode.\n"
    "v - show full camera launch string\n"
    "    Supported launch strings depend on the available camera backends.\n"
    "w - set frame width\n"
    "    Set the camera frame width. Only listed widths are allowed.\n"
    "x - exit\t\n"
    "    Exit interactive mode and save settings.\n";

// The backends the help lists, in its order.
const int kBackends[] = {0, 700, 1400, 200};
const char* const kAllowedBackends =
    "Allowed backends: 0 (default), 700 (DirectShow), 1400 (Media Foundation), "
    "200 (Video for Linux)";
const char* const kUnknownCommand =
    "': the commands are s, i, c, b, d, p, w, h, m, o, l, r, u, v and x";

std::string outputChoice(bool changesOnly) {
    return changesOnly ? "On change" : "Every frame";
}

}  // namespace

ChoiceLists makeChoiceLists() {
    return ChoiceLists{codeTypeChoices(), logLevelChoices(), binaryFormatChoices(),
                       commonFrameSizes()};
}

std::string shortLaunchString(const std::string& launch) {
    if (launch.size() <= kLongestShownWhole) {
        return launch;
    }
    return launch.substr(0, kShownPrefix) + "...";
}

void writeUsage(std::ostream& out, const ChoiceLists& choices) {
    out << "Usage of Quorview\n"
        << "-------------------------\n"
        << "  -r filename : read and decode an quorel code image file\n"
        << "  -c codetype : set code type (" << choices.codeTypes << ")\n"
        << "  -v          : view quorel code\n"
        << "  -ll logLevel: set log level to " << choices.logLevels << "\n"
        << "  -lc logLevel: set console log level to " << choices.logLevels << "\n"
        << "  -lf filename: set log file name\n"
        << "\n";
}

Menu::Menu(Settings& settings, const ChoiceLists& choices, std::istream& in, std::ostream& out,
           CameraView cameraView, std::string settingsFile)
    : settings_(settings),
      choices_(choices),
      in_(in),
      out_(out),
      cameraView_(std::move(cameraView)),
      settingsFile_(std::move(settingsFile)) {}

void Menu::writeMenu() const {
    const Settings& s = settings_;
    out_ << "\n"
         << "-----------------Menu-----------------\n"
         << "s: start camera\n"
         << "i: help\n"
         << "c: code type          [" << toString(s.codeType) << "]\n"
         << "b: set device backend [" << s.backend << "]\n"
         << "d: set device number  [" << s.device << "]\n"
         << "p: set launch string  [" << shortLaunchString(s.launch) << "]\n"
         << "w: set frame width    [" << s.width << "]\n"
         << "h: set frame height   [" << s.height << "]\n"
         << "m: set device mode    ["
         << (s.mode == -1 ? std::string("Default") : std::to_string(s.mode)) << "]\n"
         << "o: set output mode    [" << toString(s.binFormat) << "]\n"
         << "l: set logging level  [" << toString(s.logLevel) << "]\n"
         << "r: repeated output    [" << outputChoice(s.outputChangesOnly) << "]\n"
         << "u: show command line parameters\n"
         << "v: show full launch string\n"
         << "x: exit and save settings\n"
         << "--------------------------------------" << std::endl;
}

void Menu::writeUsage() const {
    qcl::writeUsage(out_, choices_);
}

void Menu::writeHelp() const {
    out_ << kHelpText << std::endl;
}

MenuExit Menu::run() {
    try {
        writeMenu();
        for (;;) {
            const Outcome outcome = act(ConsoleInput(in_, out_).readVisibleCommand());
            if (outcome == Outcome::Leave) {
                break;
            }
            if (outcome == Outcome::Done) {
                writeMenu();
            }
        }
    } catch (const EndOfInput&) {
        out_ << "\nEnd of input: leaving without saving the settings." << std::endl;
        return MenuExit::EndOfInput;
    }
    return MenuExit::Saved;
}

void Menu::writeCurrent(const std::string& value) const {
    out_ << "Current value: " << value << std::endl;
}

// Width or height: 0 (the camera's own) or one that the frame-size list holds.
int Menu::readFrameSide(ConsoleInput& input, const std::string& prompt, bool width,
                        int current) const {
    std::vector<int> sides;
    for (const std::uint64_t size : choices_.frameSizes) {
        sides.push_back(static_cast<int>(width ? size >> 32 : size & 0xFFFFFFFFU));
    }
    std::sort(sides.begin(), sides.end());
    sides.erase(std::unique(sides.begin(), sides.end()), sides.end());
    std::string allowed =
        std::string("Allowed ") + (width ? "widths" : "heights") + ": 0 (the camera's own)";
    for (const int side : sides) {
        allowed += ", " + std::to_string(side);
    }
    writeCurrent(std::to_string(current));
    return input.readIntWhere(
        prompt,
        [&sides](int value) {
            return value == 0 || std::binary_search(sides.begin(), sides.end(), value);
        },
        allowed);
}

Menu::Outcome Menu::act(char command) {
    ConsoleInput input(in_, out_);
    Settings& s = settings_;
    switch (command) {
        case 'b':
            writeCurrent(std::to_string(s.backend));
            s.backend = input.readIntWhere(
                "Enter camera backend (>= 0): ",
                [](int value) {
                    return std::find(std::begin(kBackends), std::end(kBackends), value) !=
                           std::end(kBackends);
                },
                kAllowedBackends);
            break;
        case 'c':
            writeCurrent(toString(s.codeType));
            s.codeType = static_cast<CodeType>(
                input.readIntInRange("Enter code type (" + choices_.codeTypes + ") [%d..%d]: ", 1));
            break;
        case 'd':
            writeCurrent(std::to_string(s.device));
            s.device = input.readIntAtLeast("Enter camera device number (>= %d): ", 0);
            s.launch.clear();  // the device number only counts without a launch string
            break;
        case 'h':
            s.height = readFrameSide(input, "Enter frame height (>= 0): ", false, s.height);
            break;
        case 'i':
            writeHelp();
            break;
        case 'l': {
            writeCurrent(toString(s.logLevel));
            const auto level = static_cast<LogLevel>(
                input.readIntInRange("Enter log level (" + choices_.logLevels + ") [%d..%d]: ", 6));
            s.logLevel = level;
            s.logLevelConsole = level;
            logger().setFileThreshold(level);
            logger().setConsoleThreshold(level);
            break;
        }
        case 'm':
            writeCurrent(s.mode == -1 ? std::string("Default") : std::to_string(s.mode));
            s.mode = input.readIntAtLeast("Enter camera mode: ", -1);
            break;
        case 'o':
            writeCurrent(toString(s.binFormat));
            s.binFormat = static_cast<BinaryFormat>(input.readIntInRange(
                "Enter binary output format (" + choices_.binaryFormats + ") [%d..%d]: ", 2));
            break;
        case 'p':
            writeCurrent("\"" + s.launch + "\"");
            s.launch = input.readLine("Enter camera launch string: ");
            break;
        case 'r':
            s.outputChangesOnly = !s.outputChangesOnly;
            break;
        case 's':
            if (cameraView_) {
                cameraView_(s);
            }
            break;
        case 'u':
            writeUsage();
            break;
        case 'v':
            out_ << "Current launch string: \"" << s.launch << "\"" << std::endl;
            break;
        case 'w':
            s.width = readFrameSide(input, "Enter frame width (>= 0): ", true, s.width);
            break;
        case 'x':
            saveSettings(s, settingsFile_);
            return Outcome::Leave;
        default:
            out_ << "Unknown command '" << command << kUnknownCommand << std::endl;
            return Outcome::Unknown;
    }
    return Outcome::Done;
}

}  // namespace qcl
