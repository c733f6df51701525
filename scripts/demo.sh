#!/usr/bin/env bash
# Builds the program and runs it on the built-in demo.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "La démonstration arrive avec les fenêtres du programme ; pour l'instant : scripts/test.sh"
