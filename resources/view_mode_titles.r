# The titles of the main editor's view modes: item mode + 1 for view modes 0..16, shown in a
# pane header's mode column (the tempo lane's in its title column) and in the view-mode pop-up.
resource 'STR#' 147 "View modes" {
  "Notes"                 # 1: mode 0
  "Drums"                 # 2: mode 1
  "Pitch Bend"            # 3: mode 2
  "Controller"            # 4: mode 3
  "Velocity"              # 5: mode 4
  "Channel Pressure"      # 6: mode 5
  "Program Change"        # 7: mode 6
  "Poly Pressure"         # 8: mode 7
  "Tempo"                 # 9: mode 8
  "Audio"                 # 10: mode 9
  "Volume"                # 11: mode 10
  "Pan"                   # 12: mode 11
  "Plug-in Parameter"     # 13: mode 12
  "Send Level"            # 14: mode 13
  "Send Pan"              # 15: mode 14
  "Master Volume"         # 16: mode 15
  "Drum Map"              # 17: mode 16
}
