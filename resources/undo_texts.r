# The Edit menu's Undo and Redo items: the plain texts, then what each kind of step is
# called (item kind + 1); kinds without a name show only the plain text. The kinds are the
# ones the edits store (SetCurrentUndoKind).
resource 'STR#' 145 "Undo menu texts" {
  "Undo "                                                   # 1: Undo item
  "Redo "                                                   # 2: Redo item
}

resource 'STR#' 501 "Undo step names" {
  "Edit"                                                  # kind 0
  "Recorded Moves"                                        # kind 1
  "Clear"                                                 # kind 2
  "Quantize"                                              # kind 3
  "Paste"                                                 # kind 4
  "Merge"                                                 # kind 5
  "Transpose"                                             # kind 6
  "Delete"                                                # kind 7
  "Change Duration"                                       # kind 8
  "Extract"                                               # kind 9
  "Scale Time"                                            # kind 10
  "Insert"                                                # kind 11
  "Change Velocity"                                       # kind 12
  "Cut"                                                   # kind 13
  "Insert Notes"                                          # kind 14
  "Shift"                                                 # kind 15
  "Invert/Retrograde"                                     # kind 16
  "Change Channel"                                        # kind 17
  "Marker Change"                                         # kind 18
  "Humanize"                                              # kind 19
  "Controller Change"                                     # kind 20
  "Pitch Bend Change"                                     # kind 21
  "Meter Change"                                          # kind 22
  "Tempo Change"                                          # kind 23
  "Move"                                                  # kind 24
  "Event Change"                                          # kind 25
  ""                                                      # kind 26
  ""                                                      # kind 27
  "Limit Values"                                          # kind 28
  "Thin Data"                                             # kind 29
  "Generate Patterns"                                     # kind 30
  "Name Tracks"                                           # kind 31
  ""                                                      # kind 32
  ""                                                      # kind 33
  "Normalize"                                             # kind 34
  "Expand Sequences"                                      # kind 35
  "Change Gain"                                           # kind 36
  "Plug-in Processing"                                    # kind 37
  "Instrument Change"                                     # kind 38
  ""                                                      # kind 39
  "Drum Set"                                              # kind 40
  "Record"                                                # kind 41
  ""                                                      # kind 42
  ""                                                      # kind 43
  ""                                                      # kind 44
  ""                                                      # kind 45
  ""                                                      # kind 46
  ""                                                      # kind 47
  ""                                                      # kind 48
  "Instrument Assignment"                                 # kind 49
  "Copy"                                                  # kind 50
  ""                                                      # kind 51
  ""                                                      # kind 52
  ""                                                      # kind 53
  ""                                                      # kind 54
  ""                                                      # kind 55
  ""                                                      # kind 56
  ""                                                      # kind 57
  ""                                                      # kind 58
  ""                                                      # kind 59
  "Duplicate"                                             # kind 60
}

# What the notepad's own Undo and Redo take back: item n names its action n.
resource 'STR#' 502 "Notepad undo names" {
  "Typing"                                                # 1
  "Cut"                                                   # 2
  "Paste"                                                 # 3
  "Clear"                                                 # 4
  "Font"                                                  # 5
}
