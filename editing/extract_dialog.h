// The extract-by-criteria dialog (dialog 504, Edit item 19): the criteria of
// editing/extract_criteria.h shown and typed, then the extraction run on OK.
#pragma once

// An empty time selection is reported and no dialog opens. True when OK ran the extraction.
bool RunExtractDialog();
