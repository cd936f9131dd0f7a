# shellcheck shell=bash disable=SC2034
# (The cases read the variables this table sets.)
# The program's screen as the end-to-end cases, the package's cases and the bench see it: the two
# windows' client areas and where their controls lie, in client pixels at scale 1 (times the scale
# factor in device pixels). The program places its controls in twips, fifteen to a pixel, and
# rounds each value; these are the rounded values. rig.sh sources this file.
#
#   key_centre L          sets X, Y to the middle of the main window's key of capital letter L.
#   command_centre NAME   sets X, Y to the middle of a command-row button: about, seminary,
#                         library, author or exit.
#   portrait_centre       sets X, Y to the middle of the About window's portrait.

# The main window's client area (8250 x 6930 twips) and the About window's (3930 x 2520).
MAIN_W=550 MAIN_H=462
ABOUT_W=262 ABOUT_H=168

# The picture frame (Pic1, 120,120 8055 x 5055); its border's width is the skin's. The part of it
# clear of any border the skin may draw: FRAME_INNER_X, _Y, _W, _H.
FRAME_X=8 FRAME_Y=8 FRAME_W=537 FRAME_H=337
FRAME_INNER_X=12 FRAME_INNER_Y=12 FRAME_INNER_W=529 FRAME_INNER_H=329

# The keypad frame (Frame1, 120,5160). Letter keys: A..K in row 0, L..V in row 1, W..Z in row 2,
# each KEY_W x KEY_H at 8 + 48 * column, 16 + 32 * row inside the frame.
KEYPAD_X=8 KEYPAD_Y=344
KEY_W=41 KEY_H=25

# The command row inside the keypad frame: x and width of each button; all lie at y 80, 25 high.
declare -A COMMAND_X=([about]=208 [seminary]=272 [library]=336 [author]=400 [exit]=464)
declare -A COMMAND_W=([about]=57 [seminary]=57 [library]=57 [author]=57 [exit]=65)
COMMAND_Y=80 COMMAND_H=25

# The About window's portrait (Pictuer1, 120,120 1575 x 2295), a picture box with a 2-pixel border.
PORTRAIT_X=8 PORTRAIT_Y=8 PORTRAIT_W=105 PORTRAIT_H=153 PORTRAIT_BORDER=2

key_centre() {
    local code index row column
    printf -v code '%d' "'$1"
    index=$((code - 65))
    row=$((index < 11 ? 0 : index < 22 ? 1 : 2))
    column=$((index - 11 * row))
    X=$((KEYPAD_X + 8 + 48 * column + KEY_W / 2))
    Y=$((KEYPAD_Y + 16 + 32 * row + KEY_H / 2))
}

command_centre() {
    [[ -n ${COMMAND_X[$1]:-} ]] || fail "no command button '$1'"
    X=$((KEYPAD_X + COMMAND_X[$1] + COMMAND_W[$1] / 2))
    Y=$((KEYPAD_Y + COMMAND_Y + COMMAND_H / 2))
}

portrait_centre() {
    X=$((PORTRAIT_X + PORTRAIT_W / 2))
    Y=$((PORTRAIT_Y + PORTRAIT_H / 2))
}
