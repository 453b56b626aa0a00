# The Quick Start setting: "ZQDB" and 2 (New Bank and New Test offer the
# Quick Start welcome page) or 1 (they do not).
resource "QWassistantVRFinfo" "ZQDB\x02"
