# Messages of the preferences file and of the Preferences dialog.
resource 'STR#' 146 "Preferences messages" {
  "The preferences file could not be read. The default settings are used; your drum sets, chord types and presets are kept."  # 1: damaged preferences
  "^0 must be between ^1 and ^2. The last good value, ^3, is kept."  # 2: a number out of range (label, lowest, highest, kept value)
}
